# Appends the decimal texts of 0..N-1 to one string; prints its length.
use strict;
use warnings;

my $n = $ARGV[0];
my $s = '';
$s .= $_ for 0 .. $n - 1;
print length($s), "\n";
