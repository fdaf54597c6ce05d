; two labels whose first 8 bytes are the same, defined in the other order
abcdefghB	nop
abcdefghA	nop
	lda abcdefghB
	lda abcdefghA
