before	org $1000
	fcb 1,2,3
gap	rmb 5
	fcb 4,5
	ds 2
	.ds 1
after	org $2000
	fdb after,gap
	end
