	asl a	
	rol A	; rotate the accumulator
	lsr a ; a blank after it
	ror a
