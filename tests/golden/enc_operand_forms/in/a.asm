here	nop
	lda here ,x
	lda $12 ,x
	lda #$12,x
	lda #$1234
	lda #>$1234
	lda #<$1234
	lda 255
	lda 256
	lda -1
	lda >$12
	lda >$12,x
	lda <$1234
	lda $ff,x
	lda $100,x
	lda $12,X
	lda $12,x+1
	LDA ($12),Y
	lda ($1234,x)
	lda ($1234),y
