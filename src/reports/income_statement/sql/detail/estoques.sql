/* Detalhe dos ESTOQUES (Qr_Relatorio): os movimentos do periodo dos pares material x almoxarifado que o ramo conta.
   O estoque e um saldo, nao um documento: cada movimento vale o quanto mudou o saldo em unidade de estoque
   (saldo_estoque, o que estoque_atual_almoxarifado le), vezes os produtos do material como o ramo os conta, de
   modo que o total e o peso do estoque final menos o do inicial */
WITH pares AS MATERIALIZED (
  SELECT g.codigo_familia,
         g.codigo_grupo,
         g.nome AS nome_grupo,
         m.codigo_material,
         m.descricao AS descricao_material,
         al.codigo_almoxarifado,
         al.nome AS nome_almoxarifado,
         (SELECT COUNT(*) FROM talmo_ven.produto pr WHERE pr.codigo_material = m.codigo_material) AS produtos
    FROM talmo_mat.almoxarifado al
    JOIN talmo_mat.estoque es ON es.codigo_almoxarifado = al.codigo_almoxarifado
    JOIN talmo_mat.material m ON m.codigo_material = es.codigo_material
    JOIN talmo_mat.familia f ON f.codigo_familia = m.codigo_familia
    JOIN talmo_mat.grupo g ON g.codigo_grupo = m.codigo_grupo AND g.codigo_familia = f.codigo_familia
   WHERE al.codigo_almoxarifado IN (4, 8)
     AND al.codigo_empresa = :codigo_empresa
     AND m.tipo_material = 'P'
     AND m.aplicacao_direta <> 1
     AND (:por_grupo = 0 OR (g.codigo_familia = :codigo_familia AND g.codigo_grupo = :codigo_grupo))
),
movimentos AS MATERIALIZED (
  SELECT p.codigo_familia,
         p.codigo_grupo,
         p.nome_grupo,
         p.descricao_material,
         p.nome_almoxarifado,
         p.produtos,
         me.sequencial_movimento_estoque,
         me.codigo_empresa,
         me.codigo_almoxarifado,
         me.codigo_material,
         me.data,
         me.quantidade_estoque,
         me.saldo_estoque,
         me.saldo_estoque - COALESCE(LAG(me.saldo_estoque) OVER (PARTITION BY me.codigo_material, me.codigo_almoxarifado
                                                                 ORDER BY me.data, me.sequencial_movimento_estoque), 0)
           AS variacao
    FROM pares p
    JOIN talmo_mat.movimento_estoque me
      ON me.codigo_material = p.codigo_material AND me.codigo_almoxarifado = p.codigo_almoxarifado
   WHERE me.data <= somar_dias(:data_final, 0)
)
SELECT mv.data AS DATA,
       mv.codigo_empresa AS CODIGO_EMPRESA,
       'MOVIMENTO DE ESTOQUE' AS DOCUMENTO,
       CAST(mv.sequencial_movimento_estoque AS VARCHAR(20)) AS NUMERO,
       mv.nome_almoxarifado AS CONTRAPARTE,
       mv.variacao * CASE WHEN mv.produtos = 0 THEN 1 ELSE mv.produtos END AS VALOR,
       'ESTOQUES' AS RAMO,
       'Material ' || CAST(mv.codigo_material AS VARCHAR(20)) || ' ' || COALESCE(mv.descricao_material, '')
         || ', almoxarifado ' || CAST(mv.codigo_almoxarifado AS VARCHAR(20)) || ', quantidade '
         || CAST(mv.quantidade_estoque AS VARCHAR(40)) || ', saldo ' || CAST(mv.saldo_estoque AS VARCHAR(40))
         || ', grupo ' || CAST(mv.codigo_familia AS VARCHAR(20)) || '.' || CAST(mv.codigo_grupo AS VARCHAR(20))
         || ' ' || COALESCE(mv.nome_grupo, '') AS LINHA
  FROM movimentos mv
 WHERE mv.data > somar_dias(:data_inicial, -1)
 ORDER BY mv.data, mv.sequencial_movimento_estoque
