# Appends the decimal texts of 0..N-1 to one string; prints its length.
proc main {n} {
    set s ""
    for {set i 0} {$i < $n} {incr i} { append s $i }
    puts [string length $s]
}
main [lindex $argv 0]
