; immediate "$" numbers read at once, and where an operator makes them an expression
	org $1000
	lda #$9B
	ldx #$b5
	ldy #$Ab
	lda #$
	lda #$1234
	lda #$12345
	lda #$12,x
	lda #$12 ; a comment
	lda #$1g
	lda #$12+1
	lda #$12-fwd
	lda #$10*2
	lda #$F0&$3C
	lda #$F0|$0F
	lda #$12^$FF
	lda #$13%3
	lda #$12/2
	cpx #$FF
	and #$0F
	lda #<$1234
	lda #>$1234
fwd	lda #fwd
