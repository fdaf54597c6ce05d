	cli
	ldy #$7F
