# A tail-recursive countdown from N summing N..1; `goto &sub` is Perl's
# tail call and replaces the running frame.
use strict;
use warnings;

sub down {
    my ($s, $n) = @_;
    return $s if $n <= 0;
    @_ = ($s + $n, $n - 1);
    goto &down;
}

print down(0, $ARGV[0]), "\n";
