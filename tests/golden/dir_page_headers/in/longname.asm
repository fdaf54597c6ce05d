	opt l
	nop
	page
pg	pag
	lda #1
	opt nol
	page
	opt l
	ttl My program
	spc 2
	name x
	nam y
	page
	macro
	endm
	rts
