# A counting loop: the sum of 0..N-1.
proc main {n} {
    set s 0
    for {set i 0} {$i < $n} {incr i} { incr s $i }
    puts $s
}
main [lindex $argv 0]
