@ECHO OFF
REM PRINTDOC.BAT: prints the Vexlor manual, VEXLOR.DOC, on the printer.
REM Run it from the directory that holds VEXLOR.DOC, with the printer on.
IF NOT EXIST VEXLOR.DOC GOTO NODOC
ECHO Printing VEXLOR.DOC ...
COPY VEXLOR.DOC PRN
GOTO DONE
:NODOC
ECHO VEXLOR.DOC is not in this directory.
:DONE
