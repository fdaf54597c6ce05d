; a "$" number read with the mode of its operand, and where it is not
	org $1000
	lda $1234,x
	lda $12,x
	lda $12,y
	ldx $12,y
	ldx $1234,y
	stx $12,y
	jmp $1234
	jsr $12
	lda $12+1
	lda $FF+1,x
	lda $12345
	lda $
	lda $12 ,x
	lda $12,q
	lda $1g
	lda $12x
	lda $12*2,y
	asl $1234,x
	inc $12
	bit $1234
	cpx $12
	sta $1234,y
	lda $ab,X
	lda $Ab,Y
	lda $0012
ref	lda ref,x
