	lda a
	inc a
	bit #1
	sta #1
	jmp ($12,x)
	lda ($12)
	ldx $12,x
	stx $1234,y
	sty $1234,x
	jsr ($1234)
	cpx $12,x
	nop
