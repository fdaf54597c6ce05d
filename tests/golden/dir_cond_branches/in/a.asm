; if/else/endif, nesting and the labels of skipped lines
	if 0
skipa	lda #1
lone1
	fcb $AA
	else
	lda #2
	endif
	if 1
	lda #3
	else
skipb	lda #4
	endif
	.cond 0
	if 1
	fcb $BB
	else
	fcb $CC
	endif
	fcb $DD
	.else
	fcb $EE
	.endc
	if
	fcb $11
	endif
lif	if 1
lelse	else
lendif	endif
	if 0
sk	equ 5
sv	set 5
	org $1000
	end
	endif
	if 1
	if 0
	else
	fcb $22
	endif
	endif
	fcb $33
