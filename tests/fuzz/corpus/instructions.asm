; addressing modes and expressions
	lda #$12
	lda $12
	lda $12,x
	lda $1234
	lda $1234,x
	lda $1234,y
	lda ($12,x)
	lda ($12),y
	jmp ($1234)
	asl a
	asl
	ldx $12,y
	bit $12
	lda #%1010+@17*2/3-'A
	lda <label
	lda >label
	bne *-2
label	brk
