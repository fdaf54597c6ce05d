; the truncation boundary of fcb, and blanks after the commas of fill and fdb
	fcb 255
	fcb 256
	fill $EA, 4
	fdb 1, 2
