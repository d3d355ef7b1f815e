# 0..N-1, +1 each, the even ones, their sum; then sort N/5 integers (a fixed
# permutation) and print the first, middle and last.
use strict;
use warnings;
use List::Util qw(sum0);

my $n = $ARGV[0];
my @xs = (0 .. $n - 1);
my @plus = map { $_ + 1 } @xs;
my @even = grep { $_ % 2 == 0 } @plus;
print sum0(@even), "\n";
my $m = int($n / 5);
my @ys = sort { $a <=> $b } map { $_ * 7919 % $m } 0 .. $m - 1;
print "$ys[0]\n$ys[int($m / 2)]\n$ys[$m - 1]\n";
