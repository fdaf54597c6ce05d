; the symbol and cross reference files
start	equ $0400
_under	nop
lower	nop
Upper	nop
?q	nop
a_very_long_name	nop
var	set 1
var	set 2
Z
lda	nop
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda start
	lda a_very_long_name
	ldx #var
var	set var+1
	ldy #var
	jmp ?q
