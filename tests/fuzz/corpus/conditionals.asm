; nested conditional assembly
flag	equ 1
	if flag
	lda #1
	if flag-1
	lda #2
	else
	lda #3
	endif
	else
	lda #4
	endif
	.cond 0
	nop
	.else
	inx
	.endc
	if undefined_later
	dey
	endif
undefined_later equ 0
