; data, storage, origin and symbol directives
	org $1000
start	fcb 1,2,$ff,'AB',-1
	fdb start,$1234,later
	.byte 'hello',0
	.word *+2
	dfb <$1234,>$1234
	dw 0
msg	fcc /text/
	fcs "quoted"
	rmb 4
	.ds 2
	ds 1
	zmb 3
	bsz 2
	fill $ea,5
ten	equ 10
var	set 1
var	set var+1
	lda #ten
	sta var
later	rts
	end start
