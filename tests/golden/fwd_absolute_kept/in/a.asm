	lda fwd
	lda <fwd
	lda fwd,x
	ora fwd+fwd
	lda $1234
	nop
fwd	nop
	lda fwd
	lda fwd,x
