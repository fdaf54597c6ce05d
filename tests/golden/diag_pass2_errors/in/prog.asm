; errors only pass 2 can find
	lda #1/0
	bne *+130
	jmp nowhere
	rts
