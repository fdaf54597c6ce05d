	asl a
	lsr A
	asl
	asl $12,x
	asl $1234
	ror $1234,x
	inc $12
	dec $12,x
	inc $1234,x
	jmp $12
	jsr $12
	jmp ($1234)
	nop $1234,x
	pla
	brk
	rts
