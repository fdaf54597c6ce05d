	lda #1
	sta $0200
