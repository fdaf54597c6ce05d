; data directives, one statement per line
	org $1000
	fcb 1,2,3
	fcb 1, 2
	fcb 1 ,2
	fcb 'AB',0
	fcb 'A'+1
	fcb 300
	fcb <300
	fcb -1,$FF00
	fcb
	fcb ''
	fdb $1234,1
	.word 2
	dw -2
	fcc /abc/
	fcc "abc" rest ignored
	fcs #x y#
	fcc
	zmb 3
	bsz 0
	fill $EA,4
	fill $1234,2
	.byte 7
	dfb 8
	fcb 1,2,3,4,5,6,7,8
