	lda later
	rts
