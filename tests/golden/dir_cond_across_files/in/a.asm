	fcb 1
	if 0
