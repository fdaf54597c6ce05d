; crlf
start	lda #$01
	bne start

