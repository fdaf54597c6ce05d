	iny
	dey
