; b.asm
second	dex
	bne second
	rts
