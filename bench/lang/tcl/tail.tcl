# A tail-recursive countdown from N summing N..1; `tailcall` replaces the
# running frame.
proc down {s n} {
    if {$n <= 0} { return $s }
    tailcall down [expr {$s + $n}] [expr {$n - 1}]
}
puts [down 0 [lindex $argv 0]]
