	fcb 1
top	nop
	fcb 2
	if 0
	fcb 3
