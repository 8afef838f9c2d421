;	PRIMES - the primes below 200, a table of squares, a word list,
;	numbers in four bases, a small calculator working through a fixed
;	command line, a priced stock report and a check sum over a table,
;	printed on the console.
;
;	Written for the 8080 system assemblers: labels in column one
;	without colons, statements joined by exclamation marks, dollars inside
;	numbers, macros from a library, macro listing turned off while the
;	library is read.
;
$-MACRO
	MACLIB	CONIO
$+MACRO
;
TRUE	EQU	0FFFFH
FALSE	EQU	NOT TRUE
WORDS	EQU	TRUE		;print the word list
PRICES	EQU	TRUE		;the report shows unit prices
DEBUG	EQU	FALSE
LIMIT	EQU	200		;primes below this
PERLINE	EQU	10		;numbers on a line
NSQ	EQU	12		;squares in the table
WBOOT	EQU	0000H
;
	ORG	100H
;
START	LXI	SP,STACK
	PRINT	BANNER
	CALL	SIEVE
	CALL	SHOWPR
	CALL	SQUARES
	IF	WORDS
	CALL	WLIST
	ENDIF
	IF	DEBUG
	PRINT	DBGMSG
	ENDIF
	CALL	BASES
	CALL	COMMANDS
	CALL	REPORT
	CALL	SQSUM
	CALL	CHKSUM
	JMP	WBOOT
;
;	SIEVE: FLAGS(I) = 1 when I is prime, for 2 <= I < LIMIT
;
SIEVE	LXI	H,FLAGS ! MVI B,LIMIT
SIEVE1	MVI	M,1 ! INX H ! DCR B ! JNZ SIEVE1
	MVI	C,2		;C = the candidate
SIEVE2	MOV	A,C ! CPI LIMIT ! RNC
	CALL	FLAGAT ! MOV A,M ! ORA A ! JZ SIEVE4
	MOV	A,C		;A = a multiple of C
SIEVE3	ADD	C ! JC SIEVE4
	CPI	LIMIT ! JNC SIEVE4
	PUSH	PSW
	MOV	E,A ! MVI D,0 ! LXI H,FLAGS ! DAD D ! MVI M,0
	POP	PSW
	JMP	SIEVE3
SIEVE4	INR	C ! JMP SIEVE2
;
;	FLAGAT: HL = the address of FLAGS(C)
;
FLAGAT	PUSH	D
	MOV	E,C ! MVI D,0 ! LXI H,FLAGS ! DAD D
	POP	D
	RET
;
;	SHOWPR: the primes, PERLINE on a line
;
SHOWPR	PRINT	PRMSG
	MVI	C,2 ! MVI B,PERLINE
SHOW1	MOV	A,C ! CPI LIMIT ! JNC SHOW4
	CALL	FLAGAT ! MOV A,M ! ORA A ! JZ SHOW3
	MOV	L,C ! MVI H,0 ! CALL PUTDEC
	DCR	B ! JNZ SHOW2
	NEWLINE
	MVI	B,PERLINE ! JMP SHOW3
SHOW2	PUTC	' '
SHOW3	INR	C ! JMP SHOW1
SHOW4	MOV	A,B ! CPI PERLINE ! RZ
	NEWLINE
	RET
;
;	SQUARES: the table SQTAB, built when assembling, as N^2
;
SQUARES	PRINT	SQMSG
	LXI	H,SQTAB ! MVI B,1
SQ1	PUSH	H
	MOV	L,B ! MVI H,0 ! CALL PUTDEC
	PUTC	'^' ! PUTC '2' ! PUTC '='
	POP	H
	MOV	E,M ! INX H ! MOV D,M ! INX H
	PUSH	H ! XCHG ! CALL PUTDEC ! POP H
	MOV	A,B ! ANI 11B ! JNZ SQ2	;four to a line
	NEWLINE ! JMP SQ3
SQ2	PUTC	' '
SQ3	INR	B ! MOV A,B ! CPI NSQ+1 ! JC SQ1
	RET
;
	IF	WORDS
;
;	WLIST: the words of WTAB through the table of their addresses
;
WLIST	PRINT	WDMSG
	LXI	H,WTAB ! MVI B,NWORDS
WL1	MOV	E,M ! INX H ! MOV D,M ! INX H
	PUSH	H
	XCHG ! CALL PUTSTR
	POP	H
	DCR	B ! JZ WL2
	PUTC	',' ! PUTC ' '
	JMP	WL1
WL2	NEWLINE
	RET
;
;	PUTSTR: write the string at HL, up to a zero byte
;
PUTSTR	MOV	A,M ! ORA A ! RZ
	PUTC ! INX H ! JMP PUTSTR
	ENDIF
;
;	CHKSUM: the CRC (polynomial 1021H, starting from all ones, high
;	bit first) of the bytes from CKTAB to CKEND, in hex
;
CHKSUM	PRINT	CKMSG
	LXI	H,CKTAB ! MVI B,CKLEN
	LXI	D,0FF$FFH	;DE = the CRC so far
CK1	MOV	A,M ! XRA D ! MOV D,A	;the byte into the top of it
	MVI	C,8
CK2	XCHG ! DAD H ! XCHG	;shifted left, the top bit to carry
	JNC	CK3
	MOV	A,D ! XRI HIGH POLY ! MOV D,A
	MOV	A,E ! XRI LOW POLY ! MOV E,A
CK3	DCR	C ! JNZ CK2
	INX	H ! DCR B ! JNZ CK1
	XCHG ! CALL PHEXH
	NEWLINE
	RET
POLY	EQU	1021H
;
;	SQSUM: the sum of the squares in SQTAB
;
SQSUM	PRINT	SSMSG
	LXI	H,SQTAB ! LXI D,0 ! MVI B,NSQ
SS1	MOV	A,M ! ADD E ! MOV E,A ! INX H
	MOV	A,M ! ADC D ! MOV D,A ! INX H
	DCR	B ! JNZ SS1
	XCHG ! CALL PDEC
	NEWLINE
	RET
;
;
;	PUTHEX: A as two hex digits
;
PUTHEX	PUSH	PSW
	RRC ! RRC ! RRC ! RRC
	CALL	PUTNIB
	POP	PSW
PUTNIB	ANI	0000$1111B
	ADI	90H ! DAA ! ACI 40H ! DAA
	JMP	PUTA
;
;	PUTDEC: HL in decimal, without leading zeros
;
PUTDEC	SAVE
	MVI	B,0		;B = digits pushed
	LXI	D,-10
PD1	CALL	DIV10		;HL = HL/10, A = remainder
	PUSH	PSW ! INR B
	MOV	A,H ! ORA L ! JNZ PD1
PD2	POP	PSW ! ADI '0' ! CALL PUTA
	DCR	B ! JNZ PD2
	RESTORE
	RET
;
;	DIV10: HL = HL/10, A = HL mod 10, by repeated subtraction
;	of 10 shifted as far as it goes
;
DIV10	PUSH	B
	MVI	B,16 ! XRA A	;A:HL shifts left, quotient into HL
DV1	DAD	H ! RAL
	CPI	10 ! JC DV2
	SUI	10 ! INX H
DV2	DCR	B ! JNZ DV1
	POP	B
	RET
;
;	PUTA: write the character in A, keeping every register
;
PUTA	SAVE
	PUSH	PSW
	MOV	E,A ! MVI C,CONOUT ! CALL BDOS
	POP	PSW
	RESTORE
	RET
;
;
;	The number formatter.  PUTNUM writes HL in base C, right-aligned
;	in a field of B characters filled with FILLCH; the digits come
;	from DIGITS.  FORMAT makes the routines the program calls, each
;	with its base, width and fill fixed; they keep every register.
;
PUTNUM	SAVE
	XRA	A ! STA NDIG
PN1	PUSH	B
	MOV	E,C ! MVI D,0 ! CALL DIV16	;HL = HL/C, DE = the digit
	POP	B
	PUSH	D			;the digits, lowest first
	LDA	NDIG ! INR A ! STA NDIG
	MOV	A,H ! ORA L ! JNZ PN1
PN2	LDA	NDIG ! CMP B ! JNC PN3	;the field is full
	LDA	FILLCH ! CALL PUTA
	DCR	B ! JMP PN2
PN3	POP	H
	MVI	H,0 ! LXI D,DIGITS ! DAD D
	MOV	A,M ! CALL PUTA
	LDA	NDIG ! DCR A ! STA NDIG ! JNZ PN3
	RESTORE
	RET
;
FORMAT	MACRO	NAME,BASE,WIDTH,FILL
;;	NAME: HL in BASE, at least WIDTH characters
NAME	PUSH	B ! PUSH PSW
	IF	NUL FILL
	MVI	A,' '
	ELSE
	MVI	A,FILL
	ENDIF
	STA	FILLCH
	MVI	C,BASE ! MVI B,WIDTH
	CALL	PUTNUM
	POP	PSW ! POP B
	RET
	ENDM
;
	FORMAT	PDEC,10,0
	FORMAT	PDEC4,10,4
	FORMAT	PDEC5,10,5
	FORMAT	PDEC2Z,10,2,'0'
	FORMAT	PHEX4,16,4,'0'
	FORMAT	POCT6,8,6,'0'
	FORMAT	PBIN16,2,16,'0'
;
;	PHEXH: HL as four hex digits and an H
;
PHEXH	CALL	PHEX4
	PUTC	'H'
	RET
;
;	PSDEC: HL as a signed number
;
PSDEC	MOV	A,H ! ORA A ! JP PDEC
	PUTC	'-'
	MOV	A,L ! CMA ! MOV L,A
	MOV	A,H ! CMA ! MOV H,A
	INX	H ! JMP PDEC
;
;	PMONEY: HL cents as units and hundredths
;
PMONEY	PUSH	D ! PUSH H
	LXI	D,100 ! CALL DIV16
	CALL	PDEC4
	PUTC	'.'
	XCHG ! CALL PDEC2Z
	POP	H ! POP D
	RET
;
;	DIV16: HL = HL/DE, DE = HL mod DE, for DE up to 8000H, by shifting
;	the dividend through the remainder one bit at a time
;
DIV16	PUSH	B ! PUSH PSW
	MOV	B,D ! MOV C,E		;BC = the divisor
	LXI	D,0			;DE = the remainder
	MVI	A,16
DV16A	PUSH	PSW
	DAD	H			;the next bit of the dividend
	MOV	A,E ! RAL ! MOV E,A	;into the remainder
	MOV	A,D ! RAL ! MOV D,A
	MOV	A,E ! SUB C ! MOV E,A	;take the divisor away
	MOV	A,D ! SBB B ! MOV D,A
	JNC	DV16B
	XCHG ! DAD B ! XCHG		;too far: give it back
	JMP	DV16C
DV16B	INX	H			;a one in the quotient
DV16C	POP	PSW ! DCR A ! JNZ DV16A
	POP	PSW ! POP B
	RET
;
;	MUL16: HL = HL*DE, modulo 10000H; DE is kept
;
MUL16	PUSH	B ! PUSH D
	MOV	B,H ! MOV C,L		;BC = the multiplicand
	LXI	H,0
	MVI	A,16
MU1	DAD	H
	XCHG ! DAD H ! XCHG		;the top bit of the multiplier
	JNC	MU2
	DAD	B
MU2	DCR	A ! JNZ MU1
	POP	D ! POP B
	RET
;
;	BASES: each value of VALTAB in decimal, hex, octal and binary
;
BASES	PRINT	BSMSG
	LXI	D,VALTAB ! MVI B,NVALS
BS1	XCHG ! MOV E,M ! INX H ! MOV D,M ! INX H ! XCHG
	CALL	PDEC5 ! PUTC ' '
	CALL	PHEXH ! PUTC ' '
	CALL	POCT6 ! PUTC 'Q' ! PUTC ' '
	CALL	PBIN16 ! PUTC 'B'
	NEWLINE
	DCR	B ! JNZ BS1
	RET
;
;	COMMANDS: a small calculator.  CMDLN holds commands separated by
;	semicolons, each a word and up to two numbers (decimal, or hex
;	with an H; a dollar sign inside one is skipped, as in ours); each
;	is echoed with its result.
;
COMMANDS PRINT	CMMSG
	LXI	H,CMDLN
CM1	MOV	A,M ! ORA A ! RZ
	SHLD	CMDPTR
	CALL	GETWRD
	CALL	GETNUM ! XCHG ! SHLD ARG1 ! XCHG
	CALL	GETNUM ! XCHG ! SHLD ARG2 ! XCHG
	PUSH	H
	CALL	LOOKUP
	CALL	ECHO
	CALL	DOCMD
	NEWLINE
	POP	H
CM2	MOV	A,M ! ORA A ! JZ CM1	;to the end of the command
	INX	H ! CPI ';' ! JNZ CM2
	JMP	CM1
;
;	DOCMD: the routine HANDLR with HL = ARG1 and DE = ARG2
;
DOCMD	LHLD	HANDLR ! PUSH H
	LHLD	ARG2 ! XCHG ! LHLD ARG1
	RET
;
;	SKIPBL: HL past the blanks at HL
;
SKIPBL	MOV	A,M ! CPI ' ' ! RNZ
	INX	H ! JMP SKIPBL
;
;	GETWRD: the letters at HL into WBUF, blank filled, HL after them
;
GETWRD	CALL	SKIPBL
	PUSH	B ! PUSH D
	LXI	D,WBUF ! MVI B,WLEN
GW0	MVI	A,' ' ! STAX D ! INX D ! DCR B ! JNZ GW0
	LXI	D,WBUF ! MVI B,WLEN
GW1	MOV	A,M ! CPI 'A' ! JC GW2 ! CPI 'Z'+1 ! JNC GW2
	INX	H
	INR	B ! DCR B ! JZ GW1	;the buffer is full: skip the rest
	STAX	D ! INX D ! DCR B ! JMP GW1
GW2	POP	D ! POP B
	RET
;
;	GETNUM: DE = the number at HL (0 when there is none), HL after it;
;	the decimal and hex values are kept together until the end shows
;	which one was meant
;
GETNUM	CALL	SKIPBL
	PUSH	B
	LXI	D,0 ! XCHG ! SHLD DECV ! SHLD HEXV ! XCHG
GN1	MOV	A,M
	CPI	'$' ! JZ GN3
	SUI	'0' ! JC GN4
	CPI	10 ! JC GN2
	SUI	'A'-'0'-10
	CPI	10 ! JC GN4		;between '9' and 'A'
	CPI	16 ! JNC GN4
GN2	PUSH	H
	MOV	C,A ! MVI B,0
	LHLD	HEXV ! DAD H ! DAD H ! DAD H ! DAD H ! DAD B ! SHLD HEXV
	LHLD	DECV ! MOV D,H ! MOV E,L
	DAD	H ! DAD H ! DAD D ! DAD H ! DAD B ! SHLD DECV
	POP	H
GN3	INX	H ! JMP GN1
GN4	MOV	A,M ! CPI 'H' ! JNZ GN5
	INX	H
	XCHG ! LHLD HEXV ! XCHG
	POP	B
	RET
GN5	XCHG ! LHLD DECV ! XCHG
	POP	B
	RET
;
;	LOOKUP: HANDLR = the routine of the word in WBUF, or NOPE
;
LOOKUP	LXI	H,CMDTAB
LK1	MOV	A,M ! ORA A ! JZ LK4
	PUSH	H
	LXI	D,WBUF ! MVI B,WLEN
LK2	LDAX	D ! CMP M ! JNZ LK3
	INX	H ! INX D ! DCR B ! JNZ LK2
	MOV	E,M ! INX H ! MOV D,M
	POP	H
	XCHG ! SHLD HANDLR
	RET
LK3	POP	H
	LXI	D,WLEN+2 ! DAD D
	JMP	LK1
LK4	LXI	H,NOPE ! SHLD HANDLR
	RET
;
;	ECHO: the command from CMDPTR to its end, and ' = '
;
ECHO	PUSH	H
	LHLD	CMDPTR
EC1	MOV	A,M ! ORA A ! JZ EC2
	CPI	';' ! JZ EC2
	CALL	PUTA ! INX H ! JMP EC1
EC2	POP	H
	SAY	' = '
	RET
;
;	The commands: HL and DE are the numbers, the result is written
;
DOADD	DAD	D ! JMP PDEC
DOSUB	MOV	A,L ! SUB E ! MOV L,A
	MOV	A,H ! SBB D ! MOV H,A
	JMP	PSDEC
DOMUL	CALL	MUL16 ! JMP PDEC
DODIV	MOV	A,D ! ORA E ! JZ NOPE	;no division by zero
	CALL	DIV16 ! CALL PDEC
	SAY	' R '
	XCHG ! JMP PDEC
DOPOW	MOV	B,E			;the exponent, below 256
	XCHG ! LXI H,1
PW1	MOV	A,B ! ORA A ! JZ PDEC
	CALL	MUL16 ! DCR B ! JMP PW1
DOMAX	MOV	A,L ! SUB E ! MOV A,H ! SBB D
	JNC	PDEC			;HL is not below DE
	XCHG ! JMP PDEC
;
LOGIC	MACRO	NAME,OP
;;	NAME: HL OP DE, byte by byte, in hex
NAME	MOV	A,L ! OP E ! MOV L,A
	MOV	A,H ! OP D ! MOV H,A
	JMP	PHEXH
	ENDM
	LOGIC	DOAND,ANA
	LOGIC	DOOR,ORA
	LOGIC	DOXOR,XRA
;
NOPE	PUTC	'?'
	RET
;
;	REPORT: the stock in ITEMS, each line priced, with the total
;
REPORT	PRINT	RPMSG
	LXI	H,ITEMS ! LXI D,0
	XCHG ! SHLD GRAND ! XCHG
RP1	MOV	A,M ! ORA A ! JZ RP3
	MVI	B,INAME			;the name
RP2	MOV	A,M ! CALL PUTA ! INX H
	DCR	B ! JNZ RP2
	MOV	E,M ! INX H ! MOV D,M ! INX H	;DE = the quantity
	XCHG ! CALL PDEC5 ! XCHG
	MOV	C,M ! INX H ! MOV B,M ! INX H	;BC = the price
	PUSH	H
	IF	PRICES
	MOV	H,B ! MOV L,C
	PUTC	' ' ! CALL PMONEY
	ENDIF
	MOV	H,B ! MOV L,C ! CALL MUL16	;HL = the line's value
	PUTC	' ' ! CALL PMONEY
	NEWLINE
	XCHG ! LHLD GRAND ! DAD D ! SHLD GRAND
	POP	H
	JMP	RP1
RP3	SAY	'Total'
	IF	PRICES
	SAY	'        '
	ENDIF
	SAY	'         '
	LHLD	GRAND ! CALL PMONEY
	NEWLINE
	RET
;
;	The messages
;
BANNER	DB	'PRIMES 1.0',CR,LF,'$'
PRMSG	DB	'Primes below ' ! DB '200:',CR,LF,'$'
SQMSG	DB	'Squares:',CR,LF,'$'
CKMSG	DB	'Checksum: $'
WDMSG	DB	'Words: $'
BSMSG	DB	'Bases:',CR,LF,'$'
CMMSG	DB	'Commands:',CR,LF,'$'
RPMSG	DB	'Stock:',CR,LF,'$'
SSMSG	DB	'Sum of squares: $'
	IF	DEBUG
DBGMSG	DB	'debugging',CR,LF,'$'
	ENDIF
;
;	SQTAB: N^2 for N = 1 to NSQ, made by a repeat
;
SQTAB	EQU	$
N	SET	1
	REPT	NSQ
	DW	N*N
N	SET	N+1
	ENDM
;
	IF	WORDS
;
;	The words, each named by a macro from its letters
;
WORD	MACRO	NAME,TEXT
W&NAME	DB	TEXT,0
	ENDM
	WORD	1,'eight'
	WORD	2,'oh'
	WORD	3,'eighty'
	WORD	4,'CP/M'
;
;	The table of their addresses, and its length
;
WTAB	EQU	$
	IRPC	K,1234
	DW	W&K
	ENDM
NWORDS	EQU	($-WTAB)/2
	ENDIF
;
;	The digits of every base, and the values BASES shows
;
DIGITS	DB	'0123456789ABCDEF'
VALTAB	DW	0, 7, 1$000, 0FFH, 1010$1010$1010$1010B, 7FFFH, 0FF$FFH
NVALS	EQU	($-VALTAB)/2
;
;	The calculator's command line, and its words: each entry is the
;	word, blank filled to WLEN letters, and its routine
;
CMDLN	DB	'ADD 1200 34;SUB 5 7;MUL 25 25;DIV 1000 7;DIV 9 0;'
	DB	'AND 0F0H 3CH;OR 0F0H 3CH;XOR 0FF$FFH 1234H;'
	DB	'POW 2 10;MAX 300 29;HELP',0
WLEN	EQU	4
CMD	MACRO	NAME,ROUTINE
	LOCAL	TX,TE
TX	DB	'&NAME'
TE	EQU	$
	REPT	WLEN-(TE-TX)
	DB	' '
	ENDM
	DW	ROUTINE
	ENDM
CMDTAB	EQU	$
	IRP	C,<ADD,SUB,MUL,DIV,POW,MAX>
	CMD	C,DO&C
	ENDM
	CMD	AND,DOAND ! CMD OR,DOOR ! CMD XOR,DOXOR
	DB	0
;
;	The stock: a name of INAME letters, a quantity and a price in cents
;
INAME	EQU	8
ITEM	MACRO	NAME,QTY,PRICE
	LOCAL	NS
NS	DB	NAME
	REPT	INAME-($-NS)
	DB	' '
	ENDM
	DW	QTY,PRICE
	ENDM
ITEMS	EQU	$
	ITEM	'Bolts',250,4
	ITEM	'Nuts',400,3
	ITEM	'Washers',1000,1
	ITEM	'Hinges',12,125
	ITEM	'Brackets',30,60
	DB	0
;
;	CKTAB: the table CHKSUM covers, written every way a byte can be
;
CKTAB	DB	'it''s CP/M',0
	DW	'AB', 0FF$00H, 1$000
	DB	1010$0101B, 177Q, 17O, 255D, -1
	DB	LOW 1234H, HIGH 1234H, NOT 0 AND 7FH, 7 MOD 4, 1 SHL 3
CKLEN	EQU	$-CKTAB
;
;	Storage
;
NDIG	DS	1		;digits PUTNUM has pushed
FILLCH	DS	1		;what fills its field
CMDPTR	DS	2		;the command being done
ARG1	DS	2		;its numbers
ARG2	DS	2
HANDLR	DS	2		;and its routine
DECV	DS	2		;a number as decimal
HEXV	DS	2		;and as hex
GRAND	DS	2		;the value of the stock
WBUF	DS	WLEN		;the command's word
FLAGS	DS	LIMIT
	DS	64
STACK	EQU	$
	END
