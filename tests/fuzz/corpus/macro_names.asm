; macro names that begin each other, defined longest first and shortest
; first, with dots and digits, found by words that stop inside them, run on
; behind them or branch off them
abcd	MACRO p
	fcb p
	ENDM
abcx	MACRO
	nop
	ENDM
ab	MACRO
	inx
	ENDM
abcy	MACRO
	iny
	ENDM
a.b	MACRO
	dex
	ENDM
a.c1	MACRO
	dey
	ENDM
a	MACRO
	clc
	ENDM
ab	MACRO
	sec
	ENDM
zq.9	MACRO
	rts
	ENDM
! abcd 1
! abcde 2
! abcx
! abcy
! abc
! abz
! a.b
! a.c1x
! a.d
! zq.9
! zq.
