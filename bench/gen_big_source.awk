# One large source in Zilog mnemonics: `blocks` blocks of 20 lines
# (constants, labels, loops, calls, indexed stores, data, comments, blank
# lines), about 14 bytes of code a block, so that 4,600 blocks fill most of
# the 64 KB a module may hold.
#
#   awk -v blocks=5000 -f bench/gen_big_source.awk > big.asm
#
# dialect=zlas (the default) is also z80asm's: both accept it and give the
# same bytes. dialect=sdas writes the same program for sdasz80 (`=`, `#`
# before immediates, d(ix), .db). code_every=K keeps the code of every K-th
# block only; the others hold constants in its place, line for line, so that
# a source of 1,000,000 lines still fits in 64 KB.
function out(zlas, sdas) { print (dialect == "sdas" ? sdas : zlas) }
function equ(name, value) { out(name ":\tequ\t" value, name " = " value) }
BEGIN {
  if (code_every == 0) code_every = 1
  if (dialect == "sdas") print "\t.area\t_CODE"
  for (n = 0; n < blocks; n++) {
    code = n % code_every == 0
    print "; block " n ": constants, a loop and a call back"
    equ("k" n, n % 100)
    equ("q" n, "k" n "+" (n % 50))
    equ("r" n, "q" n "*2-k" n)
    equ("s" n, "(r" n "+k" n ")/2")
    equ("t" n, "s" n "+1")
    equ("u" n, "t" n "*3")
    print ""
    if (!code) {
      # The same number of lines, without a byte of code.
      print "; constants in place of code"
      for (i = 0; i < 4; i++) equ("x" n "_" i, "u" n "+" i)
      print ""
      print "; the inner test"
      for (i = 4; i < 7; i++) equ("x" n "_" i, "u" n "-" i)
      print "\t; end of block " n
      print ""
      continue
    }
    print "b" n ":"
    out("\tld\ta,k" n, "\tld\ta,#k" n)
    out("\tadd\ta,s" n "\t\t; add the mean", "\tadd\ta,#s" n "\t\t; add the mean")
    if (n % 4 == 0)      print "\tcall\tb" (n > 0 ? n - code_every : 0)
    else if (n % 4 == 1) out("\tld\t(ix+" (n % 100) "),a", "\tld\t" (n % 100) "(ix),a")
    else if (n % 4 == 2) out("\tld\thl,w" n, "\tld\thl,#w" n)
    else                 print "\tex\tde,hl"
    print "\tdjnz\tb" n
    print ""
    print "; the inner test"
    print "c" n ":\tor\ta"
    print "\tjr\tnz,c" n
    out("w" n ":\tdb\t" (n % 256), "w" n ":\t.db\t" (n % 256))
    print "\t; end of block " n
    print ""
  }
}
