; プロジェクトファイル
[PROJECT]
NAME=ゲーム

[PEX]
TITLE=Game
OUTPUT=out/game.pex

[BUILD]
CFLAGS=-O2
