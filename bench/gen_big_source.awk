# One large source in Zilog mnemonics that z80asm and zlas both accept:
# `blocks` blocks of 20 lines (constants, labels, loops, calls, indexed
# stores, data, comments, blank lines), about 12.5 bytes of code a block, so
# that 5,000 blocks (100,000 lines) fill most of 64 KB.
#
#   awk -v blocks=5000 -f bench/gen_big_source.awk > big.asm
BEGIN {
  for (n = 0; n < blocks; n++) {
    print "; block " n ": constants, a loop and a call back"
    print "k" n ":\tequ\t" (n % 100)
    print "q" n ":\tequ\tk" n "+" (n % 50)
    print "r" n ":\tequ\tq" n "*2-k" n
    print "s" n ":\tequ\t(r" n "+k" n ")/2"
    print "t" n ":\tequ\ts" n "+1"
    print "u" n ":\tequ\tt" n "*3"
    print ""
    print "b" n ":"
    print "\tld\ta,k" n
    print "\tadd\ta,s" n "\t\t; add the mean"
    if (n % 4 == 0)      print "\tcall\tb" (n > 0 ? n - 1 : 0)
    else if (n % 4 == 1) print "\tld\t(ix+" (n % 100) "),a"
    else if (n % 4 == 2) print "\tld\thl,w" n
    else                 print "\tex\tde,hl"
    print "\tdjnz\tb" n
    print ""
    print "; the inner test"
    print "c" n ":\tor\ta"
    print "\tjr\tnz,c" n
    print "w" n ":\tdb\t" (n % 256)
    print "\t; end of block " n
    print ""
  }
}
