; a.asm
first	ldx #$02
	jsr second
	nop
