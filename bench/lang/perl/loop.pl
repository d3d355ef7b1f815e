# A counting loop: the sum of 0..N-1.
use strict;
use warnings;

my $n = $ARGV[0];
my $s = 0;
for my $i (0 .. $n - 1) { $s += $i }
print "$s\n";
