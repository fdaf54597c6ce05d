	lda $0100
	lda $0302
	lda $0504
	lda $0706
	lda $0908
	brk
