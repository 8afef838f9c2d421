# One program of `modules` modules, each written twice in the same code:
# mNNNN.asm for zlas (Zilog mnemonics, CSEG/DSEG, PUBLIC/EXTRN) and mNNNN.s
# for sdasz80 (.area, .globl, # before immediates, d(ix)). Module n calls
# f(n+1), the last one returns; each has a loop, an indexed store and a
# small data table. Module 0 is the entry point. With small=1 a module is
# only its call and its return (4 bytes), so that 5,000 of them fit in 64 KB.
#
#   awk -v modules=1000 [-v small=1] -f bench/gen_modules.awk     (writes into the current directory)
function emit(n, last,    z, s, name) {
  name = sprintf("m%04d", n)
  z = name ".asm"; s = name ".s"
  print "; module " n " of " modules > z
  print "\tPUBLIC\tf" n > z
  if (!last) print "\tEXTRN\tf" (n + 1) > z
  print "\tCSEG" > z
  print ";  module " n " of " modules > s
  print "\t.module\t" name > s
  print "\t.globl\tf" n > s
  if (!last) print "\t.globl\tf" (n + 1) > s
  print "\t.area\t_CODE" > s
  if (small) {
    line(z, s, "f" n ":", "f" n "::")
    if (!last) line(z, s, "\tcall\tf" (n + 1), "\tcall\tf" (n + 1))
    line(z, s, "\tret", "\tret")
    print (n == 0 ? "\tEND\tf0" : "\tEND") > z
    close(z); close(s)
    return
  }
  line(z, s, "f" n ":\tld\ta,(v" n ")", "f" n "::\tld\ta,(v" n ")")
  line(z, s, "\tadd\ta,3", "\tadd\ta,#3")
  line(z, s, "\tld\t(v" n "),a", "\tld\t(v" n "),a")
  line(z, s, "\tld\thl,t" n, "\tld\thl,#t" n)
  line(z, s, "\tld\tb,8", "\tld\tb,#8")
  line(z, s, "l" n ":\tadd\ta,(hl)", "l" n ":\tadd\ta,(hl)")
  line(z, s, "\tinc\thl", "\tinc\thl")
  line(z, s, "\tdjnz\tl" n, "\tdjnz\tl" n)
  line(z, s, "\tld\tix,t" n, "\tld\tix,#t" n)
  line(z, s, "\tld\t(ix+2),a", "\tld\t2(ix),a")
  if (!last) line(z, s, "\tcall\tf" (n + 1), "\tcall\tf" (n + 1))
  line(z, s, "\tret", "\tret")
  print "\tDSEG" > z
  print "\t.area\t_DATA" > s
  line(z, s, "v" n ":\tdb\t" (n % 256), "v" n ":\t.db\t" (n % 256))
  line(z, s, "t" n ":\tdb\t1,2,3,4,5,6,7,8", "t" n ":\t.db\t1,2,3,4,5,6,7,8")
  line(z, s, "\tdw\tf" n ",t" n, "\t.dw\tf" n ",t" n)
  print (n == 0 ? "\tEND\tf0" : "\tEND") > z
  close(z); close(s)
}
function line(z, s, a, b) { print a > z; print b > s }
BEGIN { for (n = 0; n < modules; n++) emit(n, n == modules - 1) }
