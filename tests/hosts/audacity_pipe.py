"""Sends Audacity scripting commands through mod-script-pipe and prints each answer; exits 1 on
the first command that does not finish OK.   audacity_pipe.py COMMAND..."""
import os
import sys
import time

uid = os.getuid()
to_name, from_name = f"/tmp/audacity_script_pipe.to.{uid}", f"/tmp/audacity_script_pipe.from.{uid}"
deadline = time.time() + 90
while not (os.path.exists(to_name) and os.path.exists(from_name)):
    if time.time() > deadline:
        sys.exit("Audacity's scripting pipe never appeared")
    time.sleep(0.5)
to_pipe, from_pipe = open(to_name, "w"), open(from_name, "r")
for command in sys.argv[1:]:
    to_pipe.write(command + "\n")
    to_pipe.flush()
    answer = ""
    while not (answer.endswith("\n\n") and "BatchCommand finished" in answer):
        line = from_pipe.readline()
        if not line:
            if command == "Exit:":  # quitting, Audacity may close the pipe before it answers
                answer = "BatchCommand finished: OK (the pipe closed as Audacity quit)\n\n"
                break
            sys.exit(f"Audacity closed the pipe during: {command}")
        answer += line
    print(f">> {command}\n{answer.strip()}")
    if "BatchCommand finished: OK" not in answer:
        sys.exit(1)
