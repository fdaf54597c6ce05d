	org $C000
start	lda #1
	end start
	fcb $FF
