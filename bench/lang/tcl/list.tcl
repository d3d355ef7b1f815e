# 0..N-1, +1 each, the even ones, their sum; then sort N/5 integers (a fixed
# permutation) and print the first, middle and last.
proc main {n} {
    set xs {}
    for {set i 0} {$i < $n} {incr i} { lappend xs $i }
    set plus [lmap x $xs { expr {$x + 1} }]
    set even [lmap x $plus { if {$x % 2} continue; set x }]
    set s 0
    foreach x $even { incr s $x }
    puts $s
    set m [expr {$n / 5}]
    set ys {}
    for {set i 0} {$i < $m} {incr i} { lappend ys [expr {$i * 7919 % $m}] }
    set ys [lsort -integer $ys]
    puts [lindex $ys 0]
    puts [lindex $ys [expr {$m / 2}]]
    puts [lindex $ys end]
}
main [lindex $argv 0]
