; Laid out in the columns of old listings: label in column 1, mnemonic in
; column 25, operand in column 35, comment in column 50.
cycles                  opt       c
base                    equ       $1234
count                   set       3
count                   set       count+2        ; 5
origin                  org       $0400
entry                   lda       #5             ; immediate
absolute                lda       base
loop                    dex
again                   bne       loop
text                    fcc       /AB C/
bytes                   fcb       1,2,count
words                   fdb       base,$0102
pad                     fill      $EA,3
check                   if        count-5
skipped                 lda       #1
                        else
taken                   ldx       #2
                        endif
assembled               if        count
inside                  ldy       #3
                        endif
a_twenty_char_label_	   ldy		  	   #7
abcdefghijklmnopqrstuv    lda    $1234
at_byte_33              sta     $0300
far_operand	sta                              	$0301	; operand in byte 47
.0123456789 sequencedotted                  lda       $21
finish                  end       entry
