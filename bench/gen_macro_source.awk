# A macro-heavy source in Zilog mnemonics: two macros (one with a local
# label), called in every block, and a REPT and an IRP per block.
#
#   awk -v blocks=500 -f bench/gen_macro_source.awk > mac.asm           (zlas)
#   awk -v blocks=500 -v dialect=z80asm -f bench/gen_macro_source.awk > mac.z
#
# dialect=z80asm writes the same program for z80asm, which has macros but
# no REPT or IRP: those are written out, and the local label is a `.` label.
# (z80asm 1.8 wants spaces, not tabs, around a macro's name and words, and
# takes one argument only.)
# Both give the same bytes. A block is 10 lines of the zlas source.
function out(zlas, z80asm) { print (dialect == "z80asm" ? z80asm : zlas) }
BEGIN {
  out("fill3\tMACRO\tdst", "fill3: macro dst")
  out("\tLOCAL\tagain", "")
  print "\tld\thl,dst"
  print "\tld\tb,3"
  out("again:\tld\t(hl),a", ".again:\tld\t(hl),a")
  print "\tinc\thl"
  out("\tdjnz\tagain", "\tdjnz\t.again")
  out("\tENDM", " endm")
  out("sum2\tMACRO\tx", "sum2: macro x")
  print "\tld\ta,x+1"
  print "\tadd\ta,x-1"
  out("\tENDM", " endm")
  regs[0] = "b"; regs[1] = "c"; regs[2] = "d"
  for (n = 0; n < blocks; n++) {
    print "blk" n ":"
    out("\tfill3\tbuf" n, " fill3 buf" n)
    if (dialect == "z80asm") {
      for (i = 0; i < 3; i++) print "\tinc\ta"
      for (i = 0; i < 3; i++) print "\tld\t" regs[i] ",a"
    } else {
      print "\tREPT\t3"
      print "\tinc\ta"
      print "\tENDM"
      print "\tIRP\tr,<b,c,d>"
      print "\tld\tr,a"
      print "\tENDM"
    }
    out("\tsum2\t" (n % 100 + 1), " sum2 " (n % 100 + 1))
    print "buf" n ":\tdb\t0,0,0"
  }
}
