; demo
start	lda #$01
	sta $0200
loop	dex
	bne loop
	jmp start
