# Inserts "k0".."k{N-1}", sums their lookups, deletes the first half,
# prints the sum and the size left.
proc main {n} {
    set m [dict create]
    for {set i 0} {$i < $n} {incr i} { dict set m k$i $i }
    set s 0
    for {set i 0} {$i < $n} {incr i} { incr s [dict get $m k$i] }
    puts $s
    for {set i 0} {$i < $n / 2} {incr i} { dict unset m k$i }
    puts [dict size $m]
}
main [lindex $argv 0]
