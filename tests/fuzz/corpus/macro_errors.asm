; macro edge cases: unclosed definitions, keywords in comments, deep nesting
 MACRO not at column one
rec	MACRO a,b,c,d,e,f,g,h
	! rec a
	ENDM
	! rec 1
open	MACRO
	nop ; ENDM is only a word here
	LOCAL l1,l2,l3,l4,l5,l6,l7,l8
l1	bne l2
l2	nop
	ENDM
	! open
half	MACRO p
	lda p
