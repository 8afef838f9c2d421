;	PRIMES - the primes below 200, a table of squares, a word list
;	and a checksum, printed on the console.
;
;	Written for the 8080 system assemblers: labels in column one
;	without colons, statements joined with '!', dollar signs inside
;	numbers, macros from a library.
;
	MACLIB	CONIO
;
TRUE	EQU	0FFFFH
FALSE	EQU	NOT TRUE
WORDS	EQU	TRUE		;print the word list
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
;	CHKSUM: the sum of the bytes from START to ENDSUM, in hex
;
CHKSUM	PRINT	CKMSG
	LXI	H,START ! LXI D,0
CK1	MOV	A,M ! ADD E ! MOV E,A
	MVI	A,0 ! ADC D ! MOV D,A
	INX	H
	MOV	A,L ! CPI LOW ENDSUM ! JNZ CK1
	MOV	A,H ! CPI HIGH ENDSUM ! JNZ CK1
	MOV	A,D ! CALL PUTHEX ! MOV A,E ! CALL PUTHEX
	PUTC	'H'
	NEWLINE
	RET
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
ENDSUM	EQU	$		;the checksum covers the code above
;
;	The messages
;
BANNER	DB	'PRIMES 1.0',CR,LF,'$'
PRMSG	DB	'Primes below ' ! DB '200:',CR,LF,'$'
SQMSG	DB	'Squares:',CR,LF,'$'
CKMSG	DB	'Checksum: $'
WDMSG	DB	'Words: $'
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
;	Storage
;
FLAGS	DS	LIMIT
	DS	64
STACK	EQU	$
	END
