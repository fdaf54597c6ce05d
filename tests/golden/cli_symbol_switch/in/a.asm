; the switch s keeps the symbol file and turns nothing else on
	lda #0
	rts
