# Inserts "k0".."k{N-1}", sums their lookups, deletes the first half,
# prints the sum and the size left.
use strict;
use warnings;

my $n = $ARGV[0];
my %m;
$m{"k$_"} = $_ for 0 .. $n - 1;
my $s = 0;
$s += $m{"k$_"} for 0 .. $n - 1;
print "$s\n";
delete $m{"k$_"} for 0 .. int($n / 2) - 1;
print scalar(keys %m), "\n";
